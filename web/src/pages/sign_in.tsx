export default function SignIn() {
  return (
    <main>
      <h1>Sign In</h1>
    </main>
  );
}
