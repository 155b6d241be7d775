import { withStaffLayout } from '@/layouts/frames/staff';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import { PlaylistsPage } from '@/features/staff/content/PlaylistsPage';

export default withStaffLayout(PlaylistsPage, '/panel/coding_problem/playlists', needsInternet);
