import { describe, expect, it } from "vitest";
import { readResizeReport, type ReportContext } from "./resize_reports";

const BASE: ReportContext = {
  focused: false,
  userDrag: false,
  collapsed: false,
  bound: 1280,
  settling: false,
  dependent: false,
  fills: false,
  windowResized: false,
};

describe("readResizeReport", () => {
  it.each<[string, number, Partial<ReportContext>, ReturnType<typeof readResizeReport>]>([
    ["a drag stores the rounded size", 301.6, { userDrag: true }, { kind: "size", size: 302 }],
    ["outside a drag a fit is not stored", 241.5, {}, { kind: "ignore" }],
    ["outside a drag a grown width is not stored", 740, {}, { kind: "ignore" }],
    ["a panel filling the hidden column's width is not stored", 740, { fills: true }, { kind: "ignore" }],
    ["nor while the user drags the sidebar beside it", 700, { fills: true, userDrag: true }, { kind: "ignore" }],
    ["a filling panel dragged to 0 still closes", 0, { fills: true, userDrag: true }, { kind: "manual", value: "closed" }],
    ["a dependent move is ignored", 300, { userDrag: true, dependent: true }, { kind: "ignore" }],
    ["focus mode ignores everything", 300, { focused: true, userDrag: true }, { kind: "ignore" }],
    ["a collapsed panel reporting 0 is ignored", 0, { collapsed: true }, { kind: "ignore" }],
    ["a size beyond the window is ignored", 1400, { userDrag: true }, { kind: "ignore" }],
    ["panels that kept their visibility are ignored while settling", 300, { settling: true }, { kind: "ignore" }],
    ["dragged to 0 closes the panel", 0, { userDrag: true }, { kind: "manual", value: "closed" }],
    ["dragged out of 0 opens it with its size", 222.2, { userDrag: true, collapsed: true }, { kind: "manual", value: "open", size: 222 }],
    ["collapsed by the component on its own: hidden for now", 0, {}, { kind: "autoHide" }],
    ["collapsed by the component in a window that changed size: fitted again", 0, { windowResized: true }, { kind: "reapply" }],
    ["even while other panels settle", 0, { windowResized: true, settling: true }, { kind: "reapply" }],
    ["shown by the component against the layout: apply again", 240, { collapsed: true }, { kind: "reapply" }],
  ])("%s", (_name, size, context, expected) => expect(readResizeReport(size, { ...BASE, ...context })).toEqual(expected));
});
