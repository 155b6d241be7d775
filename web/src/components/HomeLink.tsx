import Link from '@/components/AppLink';
import { useEffect, useState, type ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { homePath } from '@/lib/session';

/** A link to the signed-in user's home (the sign-in page otherwise). */
export default function HomeLink({ children, className }: { children: ReactNode; className?: string }) {
  const user = useAppSelector((s) => s.userData);
  const [href, setHref] = useState('/sign_in');
  useEffect(() => setHref(homePath(user)), [user]);
  return (
    <Link href={href} className={className}>
      {children}
    </Link>
  );
}
