import { describe, expect, it } from "vitest";
import { placePopup, type PopupAlign, type PopupPlace, type Rect, type Size } from "./popup_placement";

const WINDOW: Size = { width: 960, height: 600 };
const button = (left: number, top: number, width = 100, height = 26): Rect => ({ left, top, right: left + width, bottom: top + height });

describe("placePopup", () => {
  it.each<[string, Rect, Size, PopupAlign, Partial<PopupPlace>]>([
    ["opens below when it fits there", button(100, 100), { width: 260, height: 300 }, "start", { side: "below", top: 130, left: 100, maxHeight: 466 }],
    ["opens above a button at the window's bottom", button(100, 560), { width: 260, height: 300 }, "start", { side: "above", top: 256, left: 100, maxHeight: 552 }],
    ["stays below when there is less room above, held to the room below", button(100, 250), { width: 260, height: 400 }, "start", { side: "below", top: 280, maxHeight: 316 }],
    ["goes above with more room there, held to it", button(100, 380), { width: 260, height: 500 }, "start", { side: "above", top: 4, maxHeight: 372 }],
    ["lines its right edge up with the button's", button(700, 100), { width: 240, height: 100 }, "end", { left: 560 }],
    ["moves left off the window's right edge", button(850, 100), { width: 260, height: 100 }, "start", { left: 696 }],
    ["moves right off the window's left edge", button(20, 100, 40), { width: 240, height: 100 }, "end", { left: 4 }],
    ["a popup wider than the window takes the window less its margins", button(100, 100), { width: 2000, height: 100 }, "start", { left: 4, maxWidth: 952 }],
  ])("%s", (_name, anchor, popup, align, expected) => {
    expect(placePopup(anchor, popup, WINDOW, align)).toMatchObject(expected);
  });

  it("never leaves the window, wherever the button is", () => {
    for (let top = 0; top <= 574; top += 41) {
      for (let left = 0; left <= 860; left += 43) {
        for (const align of ["start", "end"] as const) {
          const place = placePopup(button(left, top), { width: 320, height: 420 }, WINDOW, align);
          const height = Math.min(420, place.maxHeight);
          expect(place.top, `${left},${top} ${align}`).toBeGreaterThanOrEqual(4);
          expect(place.top + height, `${left},${top} ${align}`).toBeLessThanOrEqual(596);
          expect(place.left).toBeGreaterThanOrEqual(4);
          expect(place.left + 320).toBeLessThanOrEqual(956);
        }
      }
    }
  });
});
