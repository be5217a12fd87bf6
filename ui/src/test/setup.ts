import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { installBridge } from "../shell/bridge";

afterEach(() => {
  cleanup();
  installBridge(null);
});
