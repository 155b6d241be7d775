import { useEffect, useRef, useState, type FormEvent } from 'react';
import Link from 'next/link';
import { useRouter } from 'next/router';
import { useQueryClient } from '@tanstack/react-query';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setPageTitle } from '@/store/themeConfigSlice';
import { setUserData, updateUserData } from '@/store/userDataSlice';
import { withLayout } from '@/layouts/withLayout';
import { showToast } from '@/components/Toast';
import { homePath } from '@/lib/session';
import { afterSignInPath, fetchIssuedCertificates, learnerSignedIn, requestSignIn } from '@/lib/session/signIn';

function lastCachedUser(): string | null {
  try {
    return localStorage.getItem('last_cached_user_id');
  } catch {
    return null;
  }
}

function SignIn() {
  const dispatch = useAppDispatch();
  const router = useRouter();
  const queryClient = useQueryClient();
  const userData = useAppSelector((s) => (s as { userData?: Record<string, unknown> }).userData);
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [show, setShow] = useState(false);
  const [errors, setErrors] = useState<{ username?: string; password?: string }>({});
  const [busy, setBusy] = useState(false);
  const userRef = useRef<HTMLInputElement>(null);
  const passRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    dispatch(setPageTitle('Sign In'));
  }, [dispatch]);

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (!username) {
      setErrors({ username: 'Username is required' });
      userRef.current?.focus();
      return;
    }
    if (!password) {
      setErrors({ password: 'Password is required' });
      passRef.current?.focus();
      return;
    }
    setBusy(true);
    const result = await requestSignIn(username, password);
    if (result.kind === 'bad_token') {
      setBusy(false);
      void router.replace('/sign_in');
      return;
    }
    if (result.kind === 'error') {
      setBusy(false);
      if (result.message) showToast('error', result.message);
      return;
    }
    dispatch(setUserData(result.user));
    void queryClient.invalidateQueries();
    await router.replace(afterSignInPath(router.query.redirect, result.user.role_id));
    if (Number(result.user.role_id) === 3) {
      const id = Number(result.user.user_id ?? result.user.id);
      const before = lastCachedUser();
      // the course walk starts only after another learner's cache is gone; it loads when needed
      void learnerSignedIn(id)
        .then(() => import('@/lib/precache/startup'))
        .then((m) => m.afterLearnerSignIn(id, before))
        .catch((e) => console.error('[Sign In] caching not started:', e));
    }
    void fetchIssuedCertificates(result.user, result.token).then((issued) => {
      if (issued !== null) dispatch(updateUserData({ issued_certificates: issued }));
    });
  }

  return (
    <main className="sign-in">
      <Link href={homePath(userData)} className="sign-in-logo">
        Tamsket
      </Link>
      <h1>Sign In</h1>
      <form onSubmit={submit} noValidate>
        <label htmlFor="username">Email</label>
        <input
          id="username"
          name="username"
          ref={userRef}
          placeholder="Username"
          value={username}
          onChange={(e) => {
            setUsername(e.target.value);
            setErrors({});
          }}
        />
        {errors.username && <p className="field-error">{errors.username}</p>}
        <input
          id="password"
          name="password"
          ref={passRef}
          type={show ? 'text' : 'password'}
          placeholder="Password"
          value={password}
          onChange={(e) => {
            setPassword(e.target.value);
            setErrors({});
          }}
        />
        <button type="button" aria-label={show ? 'Hide password' : 'Show password'} onClick={() => setShow(!show)}>
          {show ? 'Hide' : 'Show'}
        </button>
        {errors.password && <p className="field-error">{errors.password}</p>}
        <button type="submit" disabled={busy}>
          {busy ? <span className="spinner" role="status" aria-label="Signing in" /> : 'Sign in'}
        </button>
      </form>
    </main>
  );
}

export default withLayout(SignIn, '/sign_in');
