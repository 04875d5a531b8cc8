;;; as85-eglot.el --- as85lsp in Emacs through eglot  -*- lexical-binding: t; -*-

;; Load it from your init file: (load "/path/to/as85-eglot.el").
;; eglot is part of Emacs 29; on older Emacs install it from GNU ELPA.
;; as85lsp must be on the PATH (or on `exec-path').
;; Set the dialect to "intel", "cpm" or "m80" to write in that dialect.

(require 'asm-mode)

(define-derived-mode as85-mode asm-mode "as85"
  "Major mode for as85 sources, served by as85lsp."
  (setq-local asm-comment-char ?\;)
  (setq-local tab-width 8))

(add-to-list 'auto-mode-alist '("\\.\\(asm\\|s85\\)\\'" . as85-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs
               '(as85-mode . ("as85lsp" :initializationOptions (:dialect "auto")))))

(add-hook 'as85-mode-hook #'eglot-ensure)

(provide 'as85-eglot)
;;; as85-eglot.el ends here
