// Compiles an exported @theme block with Tailwind v4 after its own
// stylesheet, as a project would ("@import 'tailwindcss';" then the theme),
// and asks for bg-KEY for every --color-KEY of the theme. Prints each key
// whose utility does not use the theme's colour and exits 1 when there is one.
// Usage: node tailwind_utilities.cjs <tailwindcss package folder> <theme.css>
const fs = require("node:fs");
const path = require("node:path");

const [packageDir, themePath] = process.argv.slice(2);
const { compile } = require(path.join(packageDir, "dist", "lib.js"));
const theme = fs.readFileSync(themePath, "utf8");

(async () => {
  const compiler = await compile('@import "tailwindcss";\n' + theme, {
    base: path.dirname(themePath),
    loadStylesheet: async (id, base) => {
      const file = id === "tailwindcss" ? "index.css" : id.replace(/^tailwindcss\//, "");
      const full = path.join(packageDir, file);
      return { path: full, base: path.dirname(full), content: fs.readFileSync(full, "utf8") };
    },
  });
  const keys = [...theme.matchAll(/^\s*--color-([^:]+):/gm)].map((m) => m[1]);
  const css = compiler.build(keys.map((k) => "bg-" + k));
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\-]/g, "\\$&");
  const missing = keys.filter(
    (k) => !new RegExp("\\.bg-" + escaped(k) + "\\s*\\{[^}]*var\\(--color-" + escaped(k) + "\\)").test(css));
  for (const k of missing) console.log(k);
  process.exit(missing.length ? 1 : 0);
})().catch((error) => {
  console.error(String(error));
  process.exit(2);
});
