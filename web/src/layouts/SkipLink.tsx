/** The id of a frame's main, unless the frame names it itself. */
export const mainId = 'page-main';

/**
 * The first tab stop of a frame: the keyboard goes straight to the page's main (a focus target,
 * not a tab stop of its own), past the sidebar and the header. The address stays as it is.
 */
export default function SkipLink({ to = mainId }: { to?: string }) {
  return (
    <a
      className="skip-link"
      href={`#${to}`}
      onClick={(e) => {
        e.preventDefault();
        const main = document.getElementById(to);
        main?.focus();
        main?.scrollIntoView({ block: 'start' });
      }}
    >
      Skip to main content
    </a>
  );
}
