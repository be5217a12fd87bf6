import { describe, expect, it } from "vitest";
import { waitFor } from "@testing-library/react";
import { holdScrollAreas } from "./scroll_hold";

const SCROLLER = '<div style="overflow-y: auto"><p>texto</p></div>';

describe("scroll areas beneath a dialog", () => {
  it("holds the scroll areas there and those that come, until the last of two dialogs closes", async () => {
    const root = document.createElement("div");
    root.innerHTML = `${SCROLLER}<div>fixo</div>`;
    document.body.replaceChildren(root);
    const [scroller, plain] = Array.from(root.children);
    const releaseFirst = holdScrollAreas(root);
    const releaseSecond = holdScrollAreas(root);
    expect([scroller.hasAttribute("data-scroll-held"), plain.hasAttribute("data-scroll-held")]).toEqual([true, false]);

    plain.insertAdjacentHTML("beforeend", SCROLLER);
    await waitFor(() => expect(plain.firstElementChild!.hasAttribute("data-scroll-held")).toBe(true));
    releaseFirst();
    expect(scroller.hasAttribute("data-scroll-held")).toBe(true);
    releaseSecond();
    expect(root.querySelectorAll("[data-scroll-held]")).toHaveLength(0);
  });
});
