import { useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { Button, Paper, Stack, Title } from '@mantine/core';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQueryClient } from '@tanstack/react-query';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setUserData, updateUserData } from '@/store/userDataSlice';
import { withBlankLayout } from '@/layouts/frames/blank';
import { PasswordField, TextField, usePageTitle } from '@/ui';
import { IconLock, IconUser, iconSize } from '@/ui/icons';
import { showToast } from '@/components/Toast';
import { homePath } from '@/lib/session';
import { afterSignInPath, fetchIssuedCertificates, learnerSignedIn, requestSignIn, sendWaitingWrites } from '@/lib/session/signIn';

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

  usePageTitle('Sign In');

  // Typing clears the messages.
  const edit = (set: (v: string) => void) => (e: ChangeEvent<HTMLInputElement>) => {
    set(e.currentTarget.value);
    setErrors({});
  };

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
    sendWaitingWrites();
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
    <div className="sign-in">
      <Paper className="sign-in-card" withBorder shadow="md" radius="lg" p="xl">
        <Stack gap="lg">
          <Link href={homePath(userData)} className="sign-in-logo brand">
            <img src="/assets/images/logo.svg" alt="" width={36} height={36} />
            <span>Tamsket</span>
          </Link>
          <Title order={1} fz="h2">
            Sign In
          </Title>
          <form onSubmit={submit} noValidate>
            <Stack gap="md">
              <TextField
                id="username"
                name="username"
                label="Email"
                ref={userRef}
                placeholder="Username"
                autoComplete="username"
                leftSection={<IconUser size={iconSize.inline} />}
                value={username}
                error={errors.username}
                onChange={edit(setUsername)}
              />
              <PasswordField
                id="password"
                name="password"
                label="Password"
                ref={passRef}
                placeholder="Password"
                autoComplete="current-password"
                leftSection={<IconLock size={iconSize.inline} />}
                visible={show}
                onVisibilityChange={setShow}
                visibilityToggleButtonProps={{ 'aria-label': show ? 'Hide password' : 'Show password' }}
                value={password}
                error={errors.password}
                onChange={edit(setPassword)}
              />
              <Button type="submit" fullWidth size="md" disabled={busy} loading={busy}>
                Sign in
              </Button>
            </Stack>
          </form>
        </Stack>
      </Paper>
    </div>
  );
}

export default withBlankLayout(SignIn, '/sign_in');
