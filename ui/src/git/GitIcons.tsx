// Small line icons of the git views, drawn in the current text colour.
const PATHS = {
  branch: "M6 3v12 M6 9c5 0 6-2 6-4.5 M12 2.5a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3z M6 13.5a1.5 1.5 0 1 1 0 3a1.5 1.5 0 0 1 0-3z",
  copy: "M6 6h8v9H6z M4 12V3h8",
} as const;

export function GitIcon({ name, size = 14 }: { name: keyof typeof PATHS; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 18 18" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" aria-hidden="true" className="git-svg-icon">
      <path d={PATHS[name]} />
    </svg>
  );
}
