// Where a conversation's message stops being rendered as Markdown: past this many code units it
// shows as plain text, only its start laid out, since parsing and highlighting megabytes holds
// the page for seconds. Its copy and its viewer still give the whole text.

/** A longer message shows as plain text, only its start laid out. */
export const MARKDOWN_LIMIT = 32_000;
/** How much of a longer message's start shows, in a block of bounded height. */
export const PLAIN_HEAD = 16_000;
