// The framework's error route; the route guard replaces it with /404.
export default function FrameworkError() {
  return null;
}
