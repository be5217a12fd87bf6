// A panel whose module is loaded on first use, so it stays out of the page's entry chunk. Its
// module can also be fetched ahead (`preload`); once loaded, a new instance renders at once,
// without passing through the loading state.
import { lazy, Suspense, useState, type ComponentType, type JSX, type ReactNode } from "react";

export interface LazyPanel<P extends object> {
  Component: (props: P) => JSX.Element;
  /** Starts loading the module (once); resolves when it is ready. */
  preload: () => Promise<unknown>;
}

export function lazyPanel<P extends object>(load: () => Promise<ComponentType<P>>, fallback: ReactNode): LazyPanel<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<{ default: ComponentType<P> }> | null = null;
  const start = () =>
    (pending ??= load().then((component) => {
      loaded = component;
      return { default: component };
    }));
  const Deferred = lazy(start);

  function Component(props: P) {
    // Chosen once per instance: switching a mounted instance to the loaded component would
    // remount it and lose its state.
    const [Ready] = useState(() => loaded);
    if (Ready) return <Ready {...props} />;
    return (
      <Suspense fallback={fallback}>
        <Deferred {...props} />
      </Suspense>
    );
  }
  return { Component, preload: start };
}

/** Starts loading the panels' modules ahead of their use; a failed load shows when one is used. */
export function preloadPanels(...panels: ReadonlyArray<Pick<LazyPanel<never>, "preload">>): void {
  for (const panel of panels) panel.preload().catch(() => undefined);
}
