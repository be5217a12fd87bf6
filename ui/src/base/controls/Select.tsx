// A native select with a chevron, in a small size (dense filters) and a medium one.
import type { SelectHTMLAttributes } from "react";

export interface SelectOption {
  value: string;
  label: string;
  title?: string;
}

export function Select({
  options,
  size = "md",
  className,
  ...rest
}: Omit<SelectHTMLAttributes<HTMLSelectElement>, "size"> & { options: readonly SelectOption[]; size?: "sm" | "md" }) {
  return (
    <span className={`select select-${size}`}>
      <select className={["select-control", className].filter(Boolean).join(" ")} {...rest}>
        {options.map((option) => (
          <option key={option.value} value={option.value} title={option.title}>
            {option.label}
          </option>
        ))}
      </select>
      <span className="select-chevron" aria-hidden="true">
        ▾
      </span>
    </span>
  );
}
