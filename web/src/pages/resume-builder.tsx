import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/resume-builder', 'Resume builder');
