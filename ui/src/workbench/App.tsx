import { MainApp } from "./main/MainApp";

export function App() {
  return <MainApp />;
}
