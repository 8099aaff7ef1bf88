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
  // A rule ".bg-KEY {" whose body uses var(--color-KEY). Found by position,
  // not by a pattern made of the key: a key can be longer than a pattern
  // may be.
  const usesTheme = (k) => {
    const selector = ".bg-" + k;
    for (let at = css.indexOf(selector); at !== -1; at = css.indexOf(selector, at + 1)) {
      let i = at + selector.length;
      while (i < css.length && /\s/.test(css[i])) i++;
      if (css[i] !== "{") continue;
      const end = css.indexOf("}", i);
      if (css.slice(i, end === -1 ? css.length : end).includes("var(--color-" + k + ")")) return true;
    }
    return false;
  };
  const missing = keys.filter((k) => !usesTheme(k));
  for (const k of missing) console.log(k);
  process.exit(missing.length ? 1 : 0);
})().catch((error) => {
  console.error(String(error));
  process.exit(2);
});
