import { useAppSelector } from '@/store/hooks';
import { currentUserId } from '@/lib/auth/currentUser';

/** The signed-in user's id (0 for nobody) and role as the online-test pages need them. */
export function useOnlineTestUser(): { userId: number; roleId: number } {
  const user = useAppSelector((s) => s.userData);
  const own = Number(user.user_id ?? user.id);
  const userId = Number.isFinite(own) && own > 0 ? own : currentUserId();
  const roleId = Number(user.role_id) || 0;
  return { userId, roleId };
}
