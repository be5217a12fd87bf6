// The requests the stand-in core received, read from the log it writes when the host is
// started with KORVANE_CORE_LOG.
import { readFileSync } from "node:fs";

/** The requests of one type in the core's log, oldest first; none while the log is missing. */
export function coreRequests(coreLog: string, type: string): Record<string, unknown>[] {
  let text = "";
  try {
    text = readFileSync(coreLog, "utf8");
  } catch {
    return [];
  }
  return text
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line) as Record<string, unknown>)
    .filter((request) => request.type === type);
}
