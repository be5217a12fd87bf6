import { MainApp } from "./shell/MainApp";

export function App() {
  return <MainApp />;
}
