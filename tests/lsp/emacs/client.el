;;; client.el --- eglot as a real client of as85lsp  -*- lexical-binding: t; -*-

;; Emacs in batch mode with eglot, set up as editors/emacs/as85-eglot.el
;; tells users to: loads that file (AS85_SETUP), opens the file named by
;; AS85_SOURCE, waits for the server's diagnostics, asks for a hover and a
;; definition, renames, edits the buffer, and prints what the editor
;; received, a line per fact, for tests/lsp/emacs.test.mjs to check.
;; as85lsp is looked for in AS85_BIN first.

(require 'subr-x)

(defun out (&rest parts)
  (princ (concat (mapconcat (lambda (part) (format "%s" part)) parts " ") "\n")))

(defun wait-for (predicate)
  "Serves the server's messages and the timers until PREDICATE holds, 10 s at most."
  (let ((deadline (+ (float-time) 10)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(defun line-of (position)
  (1- (line-number-at-pos position)))

(defun go-to (start word)
  "Puts point on WORD in the first line that begins with START."
  (goto-char (point-min))
  (let ((case-fold-search nil))
    (re-search-forward (concat "^" (regexp-quote start)))
    (beginning-of-line)
    (search-forward word)
    (goto-char (match-beginning 0))))

(defun diagnostics ()
  (sort (mapcar (lambda (d) (cons (line-of (flymake-diagnostic-beg d)) (flymake-diagnostic-text d)))
                (flymake-diagnostics))
        (lambda (a b) (< (car a) (car b)))))

(add-to-list 'exec-path (getenv "AS85_BIN"))
(load (getenv "AS85_SETUP"))
(require 'eglot)
(find-file (getenv "AS85_SOURCE"))
;; eglot-ensure connects after the command that opened the file, from the
;; command loop's post-command-hook, which batch mode does not run.
(run-hooks 'post-command-hook)
(unless (wait-for #'eglot-current-server)
  (out "no server in" major-mode)
  (kill-emacs 1))
(unless (wait-for #'flymake-diagnostics)
  (out "no diagnostics within 10 s")
  (kill-emacs 1))
(dolist (d (diagnostics)) (out "diagnostic" (car d) (cdr d)))

(go-to "        CALL MUL16" "MUL16")
(let ((hover (jsonrpc-request (eglot-current-server) :textDocument/hover
                              (eglot--TextDocumentPositionParams))))
  (out "hover" (car (split-string (plist-get (plist-get hover :contents) :value) "\n"))))
(dolist (item (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot)))
  (out "definition" (1- (xref-location-line (xref-item-location item)))))

(go-to "        JNZ NEXT" "NEXT")
(eglot-rename "BIT")
(goto-char (point-min))
(let ((case-fold-search nil))
  (while (re-search-forward "\\_<BIT\\_>" nil t)
    (out "renamed" (line-of (point))
         (string-trim-right (buffer-substring (line-beginning-position) (line-end-position))))))
(go-to "        JNZ BIT" "BIT")
(condition-case err
    (progn (eglot-rename "SKIP") (out "renamed to SKIP"))
  (jsonrpc-error (out "refused" (alist-get 'jsonrpc-error-message (cdr err)))))

;; Edits as a user makes them, sent as changes of ranges: a line on top
;; that is in error, and MVI's byte made right again.
(goto-char (point-min))
(insert "        MOV M,M\n")
(go-to "        MVI A,100H" "100H")
(delete-char 4)
(insert "10.")
;; eglot sends the changes once Emacs has been idle a moment; batch mode is
;; never idle, so they are sent as that timer would.
(eglot--signal-textDocument/didChange)
(wait-for (lambda () (equal (mapcar #'car (diagnostics)) '(0))))
(dolist (d (diagnostics)) (out "after edits" (car d) (cdr d)))

(set-buffer-modified-p nil)
(eglot-shutdown (eglot-current-server))
(kill-emacs 0)
;;; client.el ends here
