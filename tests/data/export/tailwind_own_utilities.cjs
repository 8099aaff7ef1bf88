// Tailwind v4's own utilities beside an exported @theme block.
//
//   node tailwind_own_utilities.cjs <tailwindcss package folder> words
// prints, one a line, every value that Tailwind's class list and static
// utilities put after the root of a colour utility (the roots whose
// ROOT-red-500 uses var(--color-red-500)): text-base gives "base",
// border-x-2 gives "x-2", bg-red-500 gives "red-500".
//
//   node tailwind_own_utilities.cjs <tailwindcss package folder> probe <theme.css>...
// compiles each of those classes and every other class of Tailwind's own,
// after Tailwind's stylesheet as a project has it, once without and once with
// each theme, and prints the classes whose CSS the theme changes. Exits 1
// when there is one. A theme may change the value of a colour Tailwind
// defines (red-500), never what a utility does.
const fs = require("node:fs");
const path = require("node:path");

const [packageDir, command, ...themes] = process.argv.slice(2);
const { __unstable__loadDesignSystem: loadDesignSystem } = require(path.join(packageDir, "dist", "lib.js"));

const load = (css) =>
  loadDesignSystem('@import "tailwindcss";\n' + css, {
    base: packageDir,
    loadStylesheet: async (id) => {
      const file = id === "tailwindcss" ? "index.css" : id.replace(/^tailwindcss\//, "");
      const full = path.join(packageDir, file);
      return { path: full, base: path.dirname(full), content: fs.readFileSync(full, "utf8") };
    },
  });

(async () => {
  const plain = await load("");
  const classes = [
    ...new Set([...plain.getClassList().map(([name]) => name), ...plain.utilities.keys("static")]),
  ];
  if (command === "words") {
    const functional = plain.utilities.keys("functional");
    const css = plain.candidatesToCss(functional.map((root) => root + "-red-500"));
    const colourRoots = functional.filter((root, i) => css[i] && css[i].includes("var(--color-red-500)"));
    const words = new Set();
    for (const name of classes)
      for (const root of colourRoots)
        if (name.startsWith(root + "-")) words.add(name.slice(root.length + 1));
    for (const word of words) if (/^[a-z0-9]+(-[a-z0-9]+)*$/.test(word)) console.log(word);
    return 0;
  }
  const before = plain.candidatesToCss(classes);
  let changed = 0;
  for (const theme of themes) {
    const after = (await load(fs.readFileSync(theme, "utf8"))).candidatesToCss(classes);
    const names = classes.filter((_, i) => before[i] !== null && before[i] !== after[i]);
    if (names.length) console.log(theme + ": " + names.join(" "));
    changed += names.length;
  }
  return changed ? 1 : 0;
})().then(
  (code) => process.exit(code),
  (error) => {
    console.error(String(error));
    process.exit(2);
  });
