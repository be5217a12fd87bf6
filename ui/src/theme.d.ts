declare module "virtual:korvane-theme.css";
