// A page's script as its author writes it, which each bundler builds: the
// package's draw and its element, imported by their names.
import { draw } from "tessadox";
import "tessadox/element";

// What the test reaches from outside the bundle.
globalThis.tessadoxDraw = draw;
