/** The tones a status item or badge is drawn in. */
export type Tone = "success" | "warning" | "neutral";
