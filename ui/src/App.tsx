import { MainApp } from "./shell/main/MainApp";

export function App() {
  return <MainApp />;
}
