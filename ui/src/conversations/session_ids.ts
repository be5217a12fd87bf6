// The ids the interface gives sessions and messages.

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

function randomBytes(): Uint8Array {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return bytes;
}

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

function platformUuid(): string | null {
  return typeof crypto.randomUUID === "function" ? crypto.randomUUID() : null;
}

/** A session's interface id: the platform's random UUID, else 32 hexadecimal characters. */
export function newAppSessionId(): string {
  return platformUuid() ?? hex(randomBytes());
}

/** A message id: a lower-case version-4 UUID. */
export function newMessageId(): string {
  const uuid = platformUuid();
  if (uuid !== null && UUID_V4.test(uuid)) return uuid;
  const bytes = randomBytes();
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const text = hex(bytes);
  return `${text.slice(0, 8)}-${text.slice(8, 12)}-${text.slice(12, 16)}-${text.slice(16, 20)}-${text.slice(20)}`;
}
