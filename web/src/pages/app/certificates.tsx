import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/certificates', 'Certificates');
