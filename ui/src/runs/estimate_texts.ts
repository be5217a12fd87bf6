// The estimate's time and cost as the user reads them.
import { translate } from "../base/translate";
import type { Range } from "./estimate";

/** "{value} min" when both ends agree, else "{low} a {high} min". */
export function minutesText(range: Range): string {
  return range.low === range.high
    ? translate("estimate.minutes.single", { value: range.low })
    : translate("estimate.minutes.range", { low: range.low, high: range.high });
}

/** "~US$ {value}" when both ends agree, else "~US$ {low} a {high}". */
export function costText(range: Range): string {
  return range.low === range.high
    ? translate("estimate.cost.single", { value: range.low })
    : translate("estimate.cost.range", { low: range.low, high: range.high });
}
