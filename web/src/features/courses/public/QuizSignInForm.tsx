// The lesson quiz's own sign-in for visitors: the sign-in request and token handling, then the
// page reloads with the quiz.
import { useState, type FormEvent } from 'react';
import Router from 'next/router';
import { useQueryClient } from '@tanstack/react-query';
import { useAppDispatch } from '@/store/hooks';
import { setUserData } from '@/store/userDataSlice';
import { useToast } from '@/components/Toast';
import { requestSignIn } from '@/lib/session/signIn';

export interface QuizSignInFormProps {
  /** Runs after a successful sign-in; the page's own reload by default. */
  reload?: () => void;
  /** Route change for a reply without a usable token. */
  replace?: (path: string) => void;
}

const unexpected = 'An unexpected error occurred. Please try again later.';

export default function QuizSignInForm({
  reload = () => window.location.reload(),
  replace = (path) => void Router.replace(path),
}: QuizSignInFormProps) {
  const dispatch = useAppDispatch();
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (!username) {
      showToast('error', 'Username is required');
      return;
    }
    if (!password) {
      showToast('error', 'Password is required');
      return;
    }
    setBusy(true);
    const result = await requestSignIn(username, password);
    setBusy(false);
    if (result.kind === 'bad_token') {
      replace('/sign_in');
      return;
    }
    if (result.kind === 'error') {
      if ((result.status === 404 || result.status === 401) && result.message) showToast('error', result.message);
      else setFailed(true);
      return;
    }
    dispatch(setUserData(result.user));
    void queryClient.invalidateQueries();
    reload();
  }

  return (
    <div className="quiz-sign-in">
      <p>To give quiz you need to be logged in</p>
      <form onSubmit={submit} noValidate>
        <label>
          Username
          <input name="username" placeholder="Username" value={username} onChange={(e) => setUsername(e.target.value)} />
        </label>
        <label>
          Password
          <input name="password" type="password" placeholder="Password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </label>
        <button type="submit" disabled={busy}>
          Sign in
        </button>
      </form>
      {failed && (
        <div role="alertdialog" aria-modal="true" aria-labelledby="quiz-sign-in-error" className="dialog">
          <h2 id="quiz-sign-in-error">Error signing in</h2>
          <p>{unexpected}</p>
          <div className="dialog-buttons">
            <button type="button" onClick={() => setFailed(false)}>
              OK
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
