// Category and brand names: the names offered, and adding, renaming and removing them.
/* global db, NAME_COLLATOR */

// The two name lists, by screen key: the document list, the product field
// and the texts of their screens.
const NAME_KINDS = {
  categories: {
    list: 'categories', field: 'category', title: 'Categorias', add: '+ Nova categoria', col: 'Categoria',
    empty: 'Nenhuma categoria.', newTitle: 'Nova categoria', renameTitle: 'Renomear categoria',
    created: 'Categoria criada.', inUse: 'Há produtos nessa categoria.', deleted: 'Categoria excluída.',
    renamed: 'Renomeou categoria',
  },
  brands: {
    list: 'brands', field: 'brand', title: 'Marcas / Distribuidores', add: '+ Nova marca', col: 'Marca',
    empty: 'Nenhuma marca.', newTitle: 'Nova marca', renameTitle: 'Renomear marca',
    created: 'Marca criada.', inUse: 'Há produtos com essa marca.', deleted: 'Marca excluída.',
    renamed: 'Renomeou marca',
  },
};

function docNames(doc, key) {
  return doc && Array.isArray(doc[key]) ? doc[key] : [];
}

function docProducts(doc) {
  return doc && Array.isArray(doc.products) ? doc.products : [];
}

// The non-empty names of the document list "kind" and of every product's
// field, without repeats, in pt-BR order.
function namesOffered(doc, kind) {
  const k = NAME_KINDS[kind];
  const all = [...docNames(doc, k.list), ...docProducts(doc).map((p) => p && p[k.field])];
  const seen = new Set();
  for (const v of all) {
    if (typeof v === 'string' && v.trim() !== '') seen.add(v);
  }
  return [...seen].sort(NAME_COLLATOR.compare);
}

function catList() {
  return namesOffered(db, 'categories');
}

function brandList() {
  return namesOffered(db, 'brands');
}

// Products whose field holds exactly "name".
function namesInUse(doc, kind, name) {
  const field = NAME_KINDS[kind].field;
  return docProducts(doc).filter((p) => p && p[field] === name).length;
}

// Adds "raw" (trimmed) to the document list. Returns {error} or {name}.
function namesAdd(doc, kind, raw) {
  const name = String(raw ?? '').trim();
  if (!name) return { error: 'Informe o nome.' };
  const key = NAME_KINDS[kind].list;
  if (!namesOffered(doc, kind).includes(name)) doc[key] = [...docNames(doc, key), name];
  return { name };
}

// Renames "old" to "raw" (trimmed) in the list and on every product that
// carries it; onto an existing name the two merge. Returns {error}, or
// {name, changed} where "changed" is false when the name stays the same.
function namesRename(doc, kind, old, raw) {
  const name = String(raw ?? '').trim();
  if (!name) return { error: 'Informe o nome.' };
  if (name === old) return { name, changed: false };
  const k = NAME_KINDS[kind];
  const list = docNames(doc, k.list).map((v) => (v === old ? name : v));
  doc[k.list] = list.filter((v, i) => list.indexOf(v) === i);
  for (const p of docProducts(doc)) {
    if (p && p[k.field] === old) p[k.field] = name;
  }
  if (kind === 'categories') renameCategoryUses(doc, old, name);
  return { name, changed: true };
}

// The category promotions and a running inventory follow a renamed
// category; left on the old name they would silently stop applying.
function renameCategoryUses(doc, old, name) {
  const promos = doc.settings && Array.isArray(doc.settings.categoryPromos) ? doc.settings.categoryPromos : [];
  for (const cp of promos) {
    if (cp && cp.category === old) cp.category = name;
  }
  if (doc.inventory && doc.inventory.category === old) doc.inventory.category = name;
}

// Takes "name" out of the list. Returns {error} while a product carries it.
function namesRemove(doc, kind, name) {
  const k = NAME_KINDS[kind];
  if (namesInUse(doc, kind, name) > 0) return { error: k.inUse };
  doc[k.list] = docNames(doc, k.list).filter((v) => v !== name);
  return {};
}
