import { useEffect, useRef, useState, type ReactNode } from 'react';

/** A button with the user's name that opens a menu; closes on Escape or an outside click. */
export default function UserMenu({ name, email, children }: { name: string; email: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => ref.current && !ref.current.contains(e.target as Node) && setOpen(false);
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);
  return (
    <div className="user-menu" ref={ref}>
      <button type="button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {name || 'User'}
      </button>
      {open && (
        <div role="menu" className="user-menu-items" onClick={() => setOpen(false)}>
          <div className="user-menu-who">
            <strong>{name}</strong>
            <span>{email}</span>
          </div>
          {children}
        </div>
      )}
    </div>
  );
}
