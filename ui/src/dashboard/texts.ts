// Texts of the shared formats.
export const formatTexts: Readonly<Record<string, string>> = {
  "painel.unit.pct": "{value}%",
  "format.cost": "US$ {value}",
  "format.cost.none": "não informado",
};
