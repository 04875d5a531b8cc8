// The examples menu: the programs of the project's examples folder, copied
// beside the page when it is built.
const menu = document.getElementById('examples');

export async function initExamples(onChoose) {
  const names = await (await fetch('examples/index.json')).json();
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    menu.append(option);
  }
  menu.addEventListener('change', async () => {
    if (!menu.value) return;
    const text = await (await fetch('examples/' + menu.value)).text();
    onChoose(menu.value, text);
  });
  return names;
}
