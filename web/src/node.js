// Node's own modules, for the paths of the package that run only under Node.
// The name is built at run time, and the bundlers' comments leave the import
// as it is, so that a build for the browser neither looks for them nor
// complains.
export function importFromNode(name) {
  const specifier = "node:" + name;
  return import(/* webpackIgnore: true */ /* @vite-ignore */ specifier);
}

// The options of Node's command line that say how to read the main script
// (given as text, as a module or not, checked, printed) and which a worker,
// a module file of its own, must not inherit: Node refuses to start it with
// them. Those whose value may follow as the next argument say so.
const scriptOptions = new Map([["--input-type", true], ["-e", true], ["--eval", true],
  ["-p", true], ["--print", true], ["-pe", true], ["-i", false], ["--interactive", false],
  ["-c", false], ["--check", false]]);

// The parent's execArgv without those options, for its workers.
export function workerExecArgv(execArgv) {
  const kept = [];
  for (let at = 0; at < execArgv.length; ++at) {
    const [name, value] = execArgv[at].split(/=(.*)/s);
    if (!scriptOptions.has(name)) kept.push(execArgv[at]);
    else if (value === undefined && scriptOptions.get(name)) ++at;
  }
  return kept;
}
