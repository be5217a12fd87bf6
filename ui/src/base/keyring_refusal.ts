// The backend's answer when the desktop's keyring declined to store a key: the code
// `keyring_refused` and a sentence that says what happened and what to do. It is shown as it is,
// in place of the words of the screen that asked: the keyring refused, not Trello or the form.
import { errorText } from "./adapter";

const REFUSED = "keyring_refused:";

/** The keyring's sentence when the error is its refusal to store a key; otherwise null. */
export function keyringRefusal(error: unknown): string | null {
  const text = errorText(error);
  return text.startsWith(REFUSED) ? text.slice(REFUSED.length).trim() : null;
}
