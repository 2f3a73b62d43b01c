// Times ez-tree's generate() in Node on a tree of about the reference tree's branch count: a
// trunk and three levels of 24, 16 and 8 children (about 4,300 branches), leaves off. Prints one
// JSON line: branches, branch vertices, seconds per tree (the median of the runs) and the rates.
//   node ez_tree_peer.mjs <node_modules folder> [runs]
import { pathToFileURL } from 'node:url';
import path from 'node:path';

// The library loads its textures when imported; Node has no document, so the loader gets an
// image element that never loads.
const element = () => ({ addEventListener() {}, removeEventListener() {}, setAttribute() {}, style: {} });
globalThis.document = { createElementNS: element, createElement: element };
globalThis.self = globalThis;

const modules = process.argv[2];
const runs = Number(process.argv[3] || 5);
const lib = await import(pathToFileURL(path.join(modules, '@dgreenheck/ez-tree/build/ez-tree.es.js')).href);

const tree = new lib.Tree();
const o = tree.options;
o.seed = 12345;
o.branch.levels = 3;
o.branch.children = { 0: 24, 1: 16, 2: 8 };
o.leaves.count = 0;
o.bark.textured = false;

let branches = 0;
const generateBranch = tree.generateBranch.bind(tree);
tree.generateBranch = (branch) => {
  ++branches;
  return generateBranch(branch);
};

const seconds = [];
let vertices = 0;
tree.generate();  // warm-up: the JIT compiles the hot paths
for (let i = 0; i < runs; ++i) {
  branches = 0;
  const start = process.hrtime.bigint();
  tree.generate();
  seconds.push(Number(process.hrtime.bigint() - start) / 1e9);
  vertices = tree.branches.verts.length / 3;
}
seconds.sort((a, b) => a - b);
const median = seconds[Math.floor(seconds.length / 2)];
console.log(JSON.stringify({ branches, vertices, seconds: median,
  vertices_per_s: vertices / median, branches_per_s: branches / median }));
