// The guides' Markdown as HTML, for the page's guide viewer: headings (with the anchors the
// guides link to), paragraphs, lists, tables, code blocks, block quotes, emphasis, code, links and
// pictures; what the guides use, nothing more. Every piece of text is escaped: the HTML is made
// here, never taken from the file. `link(target)` maps a link's target to an address, or to null
// for text without a link.

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

// A heading's anchor as the guides write their links: lower case, spaces to hyphens, the rest of
// the punctuation dropped.
export function anchorOf(text) {
  return text.toLowerCase().replace(/[^\p{L}\p{N} _-]/gu, '').trim().replace(/ /g, '-');
}

function inline(text, link) {
  let out = '';
  let rest = text;
  const rules = [
    // `code`
    [/^`([^`]+)`/, (m) => `<code>${escapeHtml(m[1])}</code>`],
    // ![alt](picture)
    [/^!\[([^\]]*)\]\(([^)\s]+)\)/, (m) => {
      const to = link(m[2], true);
      return to === null ? escapeHtml(m[1]) : `<img src="${escapeHtml(to)}" alt="${escapeHtml(m[1])}">`;
    }],
    // [text](target)
    [/^\[((?:[^\]`]|`[^`]*`)+)\]\(([^)\s]+)\)/, (m) => {
      const to = link(m[2], false);
      const inner = inline(m[1], link);
      if (to === null) {
        return inner;
      }
      const external = /^https?:/.test(to) ? ' rel="noopener noreferrer"' : '';
      return `<a href="${escapeHtml(to)}"${external}>${inner}</a>`;
    }],
    [/^\*\*([^*]+)\*\*/, (m) => `<strong>${inline(m[1], link)}</strong>`],
    [/^\*([^*\s][^*]*)\*/, (m) => `<em>${inline(m[1], link)}</em>`],
    [/^_([^_\s][^_]*)_(?![\p{L}\p{N}])/u, (m) => `<em>${inline(m[1], link)}</em>`],
    // A backslash keeps the next character as it is.
    [/^\\([\\`*_[\]()#|!-])/, (m) => escapeHtml(m[1])],
  ];
  while (rest.length > 0) {
    let matched = false;
    for (const [pattern, make] of rules) {
      const m = pattern.exec(rest);
      if (m !== null) {
        out += make(m);
        rest = rest.slice(m[0].length);
        matched = true;
        break;
      }
    }
    if (!matched) {
      // Up to the next character that may start something.
      const plain = /^[^`![*_\\]+|^./su.exec(rest)[0];
      out += escapeHtml(plain);
      rest = rest.slice(plain.length);
    }
  }
  return out;
}

function tableCells(line) {
  const cells = [];
  let cell = '';
  let inCode = false;
  const body = line.trim().replace(/^\|/, '').replace(/\|$/, '');
  for (let i = 0; i < body.length; ++i) {
    const c = body[i];
    if (c === '\\' && body[i + 1] === '|') {
      cell += '|';
      ++i;
    } else if (c === '`') {
      inCode = !inCode;
      cell += c;
    } else if (c === '|' && !inCode) {
      cells.push(cell.trim());
      cell = '';
    } else {
      cell += c;
    }
  }
  cells.push(cell.trim());
  return cells;
}

const LIST_ITEM = /^(?<indent>\s*)(?:[-*+]|\d+\.)\s+(?<text>.*)$/;

export function renderMarkdown(text, link) {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const html = [];
  let paragraph = [];
  const flush = () => {
    if (paragraph.length > 0) {
      html.push(`<p>${inline(paragraph.join(' '), link)}</p>`);
      paragraph = [];
    }
  };
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    if (/^\s*$/.test(line)) {
      flush();
      ++i;
      continue;
    }
    const fence = /^\s*(```|~~~)/.exec(line);
    if (fence !== null) {
      flush();
      const code = [];
      for (++i; i < lines.length && !lines[i].trim().startsWith(fence[1]); ++i) {
        code.push(lines[i]);
      }
      ++i;
      html.push(`<pre><code>${escapeHtml(code.join('\n'))}</code></pre>`);
      continue;
    }
    if (/^( {4}|\t)/.test(line) && paragraph.length === 0) {
      const code = [];
      while (i < lines.length && (/^( {4}|\t)/.test(lines[i]) || (/^\s*$/.test(lines[i]) && /^( {4}|\t)/.test(lines[i + 1] ?? '')))) {
        code.push(lines[i].replace(/^( {4}|\t)/, ''));
        ++i;
      }
      html.push(`<pre><code>${escapeHtml(code.join('\n'))}</code></pre>`);
      continue;
    }
    const heading = /^(#{1,6})\s+(.*?)\s*#*\s*$/.exec(line);
    if (heading !== null) {
      flush();
      const level = heading[1].length;
      html.push(`<h${level} id="${escapeHtml(anchorOf(heading[2].replace(/`/g, '')))}">${inline(heading[2], link)}</h${level}>`);
      ++i;
      continue;
    }
    if (/^\s*\|/.test(line) && /^\s*\|?\s*:?-{3,}/.test(lines[i + 1] ?? '')) {
      flush();
      const head = tableCells(line);
      const rows = [];
      for (i += 2; i < lines.length && /^\s*\|/.test(lines[i]); ++i) {
        rows.push(tableCells(lines[i]));
      }
      html.push(`<div class="table"><table><thead><tr>${head.map((c) => `<th scope="col">${inline(c, link)}</th>`).join('')}</tr></thead><tbody>${
        rows.map((r) => `<tr>${r.map((c) => `<td>${inline(c, link)}</td>`).join('')}</tr>`).join('')}</tbody></table></div>`);
      continue;
    }
    if (/^>\s?/.test(line)) {
      flush();
      const quoted = [];
      for (; i < lines.length && /^>\s?/.test(lines[i]); ++i) {
        quoted.push(lines[i].replace(/^>\s?/, ''));
      }
      html.push(`<blockquote>${renderMarkdown(quoted.join('\n'), link)}</blockquote>`);
      continue;
    }
    if (LIST_ITEM.test(line) && (paragraph.length === 0 || !/^\s/.test(line))) {
      flush();
      const ordered = /^\s*\d+\./.test(line);
      const indent = LIST_ITEM.exec(line).groups.indent.length;
      const items = [];
      while (i < lines.length) {
        const item = LIST_ITEM.exec(lines[i]);
        if (item !== null && item.groups.indent.length === indent) {
          items.push([item.groups.text]);
          ++i;
        } else if (items.length > 0 && lines[i].trim() !== '' && /^\s+/.test(lines[i])) {
          // A continuation, or a list within the item.
          items[items.length - 1].push(lines[i].slice(Math.min(indent + 2, lines[i].search(/\S/))));
          ++i;
        } else if (lines[i].trim() === '' && LIST_ITEM.exec(lines[i + 1] ?? '')?.groups.indent.length === indent) {
          ++i;
        } else {
          break;
        }
      }
      const tag = ordered ? 'ol' : 'ul';
      html.push(`<${tag}>${items.map((item) => {
        const [first, ...more] = item;
        const nested = more.findIndex((l) => LIST_ITEM.test(l));
        const words = nested < 0 ? [first, ...more] : [first, ...more.slice(0, nested)];
        const sub = nested < 0 ? '' : renderMarkdown(more.slice(nested).join('\n'), link);
        return `<li>${inline(words.map((w) => w.trim()).join(' '), link)}${sub}</li>`;
      }).join('')}</${tag}>`);
      continue;
    }
    paragraph.push(line.trim());
    ++i;
  }
  flush();
  return html.join('\n');
}
