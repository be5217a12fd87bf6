import { describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { lazyPanel } from "./lazy_panel";
import { preloadWhenIdle } from "./preload_when_idle";

/** A module load that the test completes when it chooses, counting how often it was started. */
function controlledLoad() {
  const state = { starts: 0, finish: () => undefined as void };
  const load = () => {
    state.starts += 1;
    return new Promise<typeof Counter>((resolve) => {
      state.finish = () => resolve(Counter);
    });
  };
  return { state, load };
}

function Counter({ label }: { label: string }) {
  const [count, setCount] = useState(0);
  return (
    <button type="button" onClick={() => setCount(count + 1)}>
      {label} {count}
    </button>
  );
}

const fallback = <p role="status">carregando</p>;

describe("lazyPanel", () => {
  it("shows the fallback until the module arrives, then the panel with its props", async () => {
    const { state, load } = controlledLoad();
    const panel = lazyPanel(load, fallback);
    render(<panel.Component label="arquivos" />);
    expect(screen.getByRole("status").textContent).toBe("carregando");
    await act(async () => state.finish());
    expect(screen.getByRole("button").textContent).toBe("arquivos 0");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("loads the module once; after a preload an instance renders at once, without the fallback", async () => {
    const { state, load } = controlledLoad();
    const panel = lazyPanel(load, fallback);
    const preloaded = panel.preload();
    void panel.preload();
    state.finish();
    await preloaded;
    render(<panel.Component label="b" />);
    expect(screen.getByRole("button").textContent).toBe("b 0");
    expect(state.starts).toBe(1);
  });

  it("keeps a mounted instance's state across renders after the module has loaded", async () => {
    const { state, load } = controlledLoad();
    const panel = lazyPanel(load, fallback);
    const view = render(<panel.Component label="x" />);
    await act(async () => state.finish());
    act(() => screen.getByRole("button").click());
    view.rerender(<panel.Component label="y" />);
    expect(screen.getByRole("button").textContent).toBe("y 1");
  });
});

describe("preloadWhenIdle", () => {
  it("starts the load after the next frame, and not at all once cancelled", async () => {
    const started: string[] = [];
    const preload = (name: string) => () => {
      started.push(name);
      return Promise.resolve();
    };
    const cancel = preloadWhenIdle(preload("cancelled"));
    cancel();
    let done: () => void = () => undefined;
    const ran = new Promise<void>((resolve) => (done = resolve));
    preloadWhenIdle(() => {
      started.push("kept");
      done();
      return Promise.resolve();
    });
    expect(started).toEqual([]);
    await ran;
    expect(started).toEqual(["kept"]);
  });

  it("ignores a failed load", async () => {
    let done: () => void = () => undefined;
    const ran = new Promise<void>((resolve) => (done = resolve));
    preloadWhenIdle(() => {
      done();
      return Promise.reject(new Error("sem rede"));
    });
    await ran;
  });
});
