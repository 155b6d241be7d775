import { withLayout } from '@/layouts/withLayout';
import { PlaylistsPage } from '@/features/staff/content/PlaylistsPage';

export default withLayout(PlaylistsPage, '/panel/coding_problem/playlists');
