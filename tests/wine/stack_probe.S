    .text
    .globl _CallWithArguments
_CallWithArguments:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %ecx        # count
    movl 16(%ebp), %esi        # args
    movl %esp, %edi            # the stack as it was before the arguments
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, %ebx            # the stack at the call
    call *8(%ebp)
    movl %esp, %edx
    subl %ebx, %edx            # bytes the callee popped
    movl 20(%ebp), %ecx
    movl %edx, (%ecx)
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
