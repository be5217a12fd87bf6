// A card label as a coloured chip; its text is plain text.
import { labelChipClass, labelText } from "./board_model";
import type { CardLabel } from "./trello_types";

export function LabelChip({ label }: { label: CardLabel }) {
  return <span className={`trello-label rounded-full text-11 ${labelChipClass(label.color)}`}>{labelText(label)}</span>;
}
