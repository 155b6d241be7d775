export default function Index() {
  return <main />;
}
