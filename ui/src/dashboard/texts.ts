// The shared formats the page's entry uses; the dashboard's own texts are in `lazy_texts.ts`.
export const formatTexts: Readonly<Record<string, string>> = {
  "painel.unit.pct": "{value}%",
  "painel.unit.day": "{value} dia",
  "painel.unit.days": "{value} dias",
  "painel.unit.hours": "{value} h",
  "painel.unit.minutes": "{value} min",
  "format.cost": "US$ {value}",
  "format.cost.none": "não informado",
};
