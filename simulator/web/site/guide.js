// The guide viewer (guide/index.html): the guide named by ?page= (the README when none), fetched
// from beside it and rendered by markdown.js; links to other guides open here, pictures come from
// beside it, links to files of the repository that are not guides stay text.
import { renderMarkdown } from './markdown.js';

// The guides in the README's order, with their headings.
const GUIDES = [
  ['README.md', 'ZR-50 simulator'],
  ['install.md', 'Building and installing'],
  ['window.md', 'The window: zr50-sim'],
  ['instrument.md', 'The instrument'],
  ['browser.md', 'In a browser'],
  ['bench.md', 'Receivers and the bench'],
  ['replay.md', 'Replaying a flight'],
  ['flight-simulators.md', 'Flying along with a flight simulator'],
  ['serial-formats.md', 'Serial sentences'],
  ['scripting.md', 'Scripting and testing with zr50-run'],
  ['performance.md', 'Performance'],
  ['DEVELOPING.md', 'Working on the code'],
];
const NAMES = new Set(GUIDES.map(([name]) => name));

const asked = new URLSearchParams(location.search).get('page');
const page = NAMES.has(asked) ? asked : 'README.md';

// A link's target as written in `page` (the README beside docs/, the others in it) to an address
// here, or null.
function link(target, picture) {
  if (/^https?:\/\//.test(target)) {
    return picture ? null : target;
  }
  if (target.startsWith('#')) {
    return target;
  }
  const [path, anchor] = target.split('#');
  let name = path;
  if (page === 'README.md') {
    name = path.startsWith('docs/') ? path.slice('docs/'.length) : path === 'README.md' ? path : null;
  } else if (path.startsWith('../')) {
    name = path === '../README.md' ? 'README.md' : null;
  }
  if (name === null || name.includes('..')) {
    return null;
  }
  if (picture) {
    return /^[\w/.-]+\.(png|gif|jpg)$/.test(name) ? name : null;
  }
  if (!NAMES.has(name)) {
    return null;
  }
  return `?page=${encodeURIComponent(name)}${anchor ? `#${anchor}` : ''}`;
}

const list = document.querySelector('.guide-nav ul');
for (const [name, title] of GUIDES) {
  const item = document.createElement('li');
  const a = document.createElement('a');
  a.href = `?page=${encodeURIComponent(name)}`;
  a.textContent = title;
  if (name === page) {
    a.setAttribute('aria-current', 'page');
  }
  item.append(a);
  list.append(item);
}

const main = document.getElementById('guide');
fetch(page).then((response) => {
  if (!response.ok) {
    throw new Error(`${response.status} ${response.statusText}`);
  }
  return response.text();
}).then((text) => {
  main.innerHTML = renderMarkdown(text, link);
  document.title = `${main.querySelector('h1')?.textContent ?? page} · ZR-50 simulator`;
  if (location.hash.length > 1) {
    document.getElementById(decodeURIComponent(location.hash.slice(1)))?.scrollIntoView();
  }
}, (error) => {
  main.querySelector('.guide-status').textContent = `Cannot load the guide ${page}: ${error.message}`;
});
