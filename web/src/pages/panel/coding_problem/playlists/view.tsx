import { withLayout } from '@/layouts/withLayout';
import { PlaylistViewPage } from '@/features/staff/content/PlaylistViewPage';

export default withLayout(PlaylistViewPage, '/panel/coding_problem/playlists/view');
