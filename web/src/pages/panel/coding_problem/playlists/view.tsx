import { withStaffLayout } from '@/layouts/frames/staff';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import { PlaylistViewPage } from '@/features/staff/content/PlaylistViewPage';

export default withStaffLayout(PlaylistViewPage, '/panel/coding_problem/playlists/view', needsInternet);
