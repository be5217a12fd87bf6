// The window's shell: the frame that every screen of the interface mounts into.
export function MainApp() {
  return <div className="flex h-full flex-col" data-testid="main-app" />;
}
