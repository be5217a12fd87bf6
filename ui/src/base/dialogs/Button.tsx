// The interface's button. Given a `reason`, it stays focusable but is marked disabled for
// assistive technology, shows the reason as its title and ignores clicks.
import type { ButtonHTMLAttributes, MouseEvent, Ref } from "react";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger-outline";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  /** Why the button cannot be used now; null or absent when it can. */
  reason?: string | null;
  /** Also show the reason as a small note beside the button. */
  showReason?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({
  variant = "secondary",
  reason,
  showReason = false,
  className,
  onClick,
  title,
  type = "button",
  ...rest
}: ButtonProps) {
  const blocked = !!reason;
  const handleClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (blocked) {
      event.preventDefault();
      return;
    }
    onClick?.(event);
  };
  const button = (
    <button
      type={type}
      className={["btn", `btn-${variant}`, className].filter(Boolean).join(" ")}
      aria-disabled={blocked || undefined}
      title={blocked ? reason : title}
      onClick={handleClick}
      {...rest}
    />
  );
  if (!blocked || !showReason) return button;
  return (
    <span className="btn-with-reason">
      {button}
      <span className="btn-reason text-11.5 text-3">{reason}</span>
    </span>
  );
}
