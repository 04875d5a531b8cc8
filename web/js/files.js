// The source as a file of the user's: Open… reads one from the computer
// (Ctrl+O), Save hands the editor's text back as a download under the name
// shown (Ctrl+S, in place of the browser's saving the page). The listing's
// and hex file's downloads take their names from the same name, as the
// command line names its outputs after the source.
const picker = document.getElementById('open-file');
const saveButton = document.getElementById('save');

// The browser saves text as a file named name, where the user's downloads go.
export function offerDownload(name, text) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// onOpen(name, text) takes an opened file; current() gives { name, text }
// of the source to save.
export function initFiles({ onOpen, current }) {
  picker.addEventListener('change', async () => {
    const [file] = picker.files;
    if (!file) return;
    const text = await file.text();
    // The same file chosen again is read again.
    picker.value = '';
    onOpen(file.name, text);
  });
  saveButton.addEventListener('click', () => {
    const { name, text } = current();
    offerDownload(name, text);
  });
  document.addEventListener('keydown', (event) => {
    if (!event.ctrlKey || event.shiftKey || event.altKey) return;
    const button = { s: saveButton, o: picker }[event.key.toLowerCase()];
    if (!button) return;
    event.preventDefault();
    button.click();
  });
}
