import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/new-resume-builder', 'New resume builder');
